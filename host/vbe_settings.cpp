/*
 * All three parsers refuse whatever they are given: each ignores its value, sets error to the same
 * one-line reason and returns std::nullopt, so callers never get a setting.
 */
#include "host/vbe_settings.h"

std::optional<VbeConfig> ParseVbeVersion(std::string_view value, std::string& error) {
  (void)value;
  error = "not available yet";
  return std::nullopt;
}
std::optional<std::vector<VbeModeEntry>> ParseVbeModes(std::string_view value, std::string& error) {
  (void)value;
  error = "not available yet";
  return std::nullopt;
}
std::optional<uint16_t> ParseStartMode(std::string_view value, const VbeConfig& vbe,
                                       std::string& error) {
  (void)value;
  (void)vbe;
  error = "not available yet";
  return std::nullopt;
}
