// The native program's part of the settings: ROTDEMO_* environment variables, named as they
// stand. It takes every shared setting and adds none of its own.
#pragma once

#include "host/core/settings.h"

const FrontEndSettings<NoOwnSettings>& NativeSettings();
