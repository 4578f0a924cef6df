// Machines with a VESA BIOS of the test's own making, and the VESA report as it shows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/reports.h"
#include "platform/pc/machine.h"
#include "platform/text.h"
#include "tests/support/test_machine.h"
#include "vesa2/vesa2.h"

inline VbeModeEntry Mode(uint16_t number, uint16_t width, uint16_t height, uint8_t bitsPerPixel) {
  return VbeModeEntry{
      .number = number, .width = width, .height = height, .bitsPerPixel = bitsPerPixel};
}

inline MachineConfig VesaConfig(std::vector<VbeModeEntry> modes, uint16_t startMode = 0x03,
                                uint16_t version = 0x0200) {
  MachineConfig config;
  config.vbe = VbeConfig{true, version, std::move(modes)};
  config.startMode = startMode;
  return config;
}

// A screen row as the report leaves it: the text, blanks after it.
inline std::string Row(const std::string& utf8) {
  std::string row = Cp437(utf8);
  row.resize(80, ' ');
  return row;
}

// Each test builds its machine, then starts the units as the program does before Vesa2.
class VesaTest : public ::testing::Test {
 protected:
  TestMachine& Start(const MachineConfig& config) {
    test_.reset();  // one machine at a time is current
    test_ = std::make_unique<TestMachine>(config);
    InitConsole();
    InitReports();
    ResetVesa2();
    return *test_;
  }
  TestMachine& test() { return *test_; }

  // Runs body and expects the VESA report with these rows.
  void ExpectReport(const std::function<void()>& body, const std::string& contextUtf8,
                    const std::string& messageUtf8) {
    EXPECT_EQ(test_->Run(body), 1);
    EXPECT_EQ(test_->TextRow(0), Row("Erreur VESA lors de " + contextUtf8 + " :"));
    EXPECT_EQ(test_->TextRow(1), Row("└> " + messageUtf8 + "."));
  }

 private:
  std::unique_ptr<TestMachine> test_;
};
