// What a test shares with the stand-in access application (diamond.exe), a program of its own that
// the AirPrime driver starts: where it reads its settings, and the named event it sets once its
// window listens. Nothing here is part of the library.
#pragma once

// Below HKEY_LOCAL_MACHINE, where the driver finds the application's folder ("path").
#define ACCESS_APP_KEY "SOFTWARE\\Sierra Wireless\\PC 3X00\\diamond"
// The code that the application takes as the card's MSL (REG_SZ, decimal).
#define ACCESS_APP_MSL_VALUE "msl"
// The port it provisions the card on ("COM7"), and the command it sends there meanwhile.
#define ACCESS_APP_PORT_VALUE "port"
#define ACCESS_APP_PROVISIONING_COMMAND_TEXT "AT+VLNIOTA"
#define ACCESS_APP_PROVISIONING_COMMAND ACCESS_APP_PROVISIONING_COMMAND_TEXT "\r"
// Set (when a test made it) once the application's window takes messages.
#define ACCESS_APP_READY_EVENT "WanRigAccessAppReady"
