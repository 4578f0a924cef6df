/*
 * Keeps the native front end's settings description in one compile-time constant, returned by
 * reference.
 */
#include "host/native/native_settings.h"

const FrontEndSettings<NoOwnSettings>& NativeSettings() {
  static constexpr FrontEndSettings<NoOwnSettings> kNative{
      .naming = {"the native program", nullptr}, .leftOut = {}, .rows = {}};
  return kNative;
}
