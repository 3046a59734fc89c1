// Everything that a caller of VelnorWan.dll includes.
#pragma once

#include <wan/wan_callbacks.h>
#include <wan/wan_detection.h>
#include <wan/wan_device_data.h>
#include <wan/wan_interface.h>
#include <wan/wan_phonebook.h>
#include <wan/wan_profile.h>
#include <wan/wan_operator_params.h>
#include <wan/wan_records.h>
