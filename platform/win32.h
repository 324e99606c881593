// Umbrella header: every interface of our stand-in for the handheld's operating system.
#pragma once

#include "platform/win_types.h"
#include "platform/last_error.h"
#include "platform/clock.h"
#include "platform/wide_string.h"
#include "platform/wide_format.h"
#include "platform/wave.h"
#include "platform/window.h"
#include "platform/display.h"
#include "platform/tapi.h"
#include "platform/kernel.h"
#include "platform/data_folder.h"
#include "platform/gdi.h"
#include "platform/rect.h"
#include "platform/imaging.h"
#include "platform/files.h"
#include "platform/registry.h"
