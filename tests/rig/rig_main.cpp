// The main of every test program under Wine: GoogleTest and GoogleMock with the rig's listener.
#include "rig_listener.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new rig::CRigListener);
    return RUN_ALL_TESTS();
}
