// CRasHelper: the per-device state of a dial-up connection.
#include "device/ras/ras_helper.h"

#include <cstring>

CRasHelper::CRasHelper() : m_pszPhoneBook(nullptr), m_hRasConn(nullptr)
{
    std::memset(&m_RasEntry, 0, sizeof(m_RasEntry));
    std::memset(&m_DialParams, 0, sizeof(m_DialParams));
}

CRasHelper::~CRasHelper()
{
    delete[] m_pszPhoneBook;
}
