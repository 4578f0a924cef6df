// What a person reads beside the screen: the processor model, the phase on the screen (known by
// the caption under the picture) and that phase's steady frame rate, for example
//   rotdemo — i386DX-33 + i387DX — sans table précalculée — 1.3 frames/s, 760 ms a frame
// A frame is a retrace whose mode 13h screen differs from the one before. The rate counts the
// phase's frames from its first one on, so the start-up and the key that ended the phase before
// never weigh in; before a phase's second frame there is no rate yet, and the text says so.
// Without a known caption on the screen (text mode, the black screen before the first frame)
// it names the model only.
// Plain data in, text out: every front end (window title, page) shows the same words; the
// reading, its values, is there too for a front end that lays them out itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/screen_state.h"
#include "host/core/screen_tracker.h"
#include "platform/pc/cpu_model.h"

struct PhaseReading {
  std::string caption;        // UTF-8; empty when no known caption is on the screen
  uint64_t firstRetrace = 0;  // the retrace that showed the phase's first frame
  uint64_t framesAfterFirst = 0;
  uint64_t lastRetrace = 0;  // the retrace that showed its latest frame

  // Frames a second and milliseconds a frame, from the first frame to the latest; 0 before the
  // second frame.
  double FramesPerSecond() const;
  double MillisecondsPerFrame() const;
  // Both as the readout words them ("1.3 frames/s, 760 ms a frame"); empty before the second
  // frame.
  std::string RateText() const;
};

class PhaseReadout {
 public:
  // model: the processor model as a person reads it; captions: the phases' captions in UTF-8,
  // as the program draws them centred under the picture.
  PhaseReadout(std::string model, std::span<const std::string_view> captions);

  // Takes the screen of each retrace, in order, with what changed since the one before. True
  // when the text changed.
  bool Observe(const ScreenTracker& screen);

  const PhaseReading& Reading() const { return reading_; }
  const std::string& Text() const { return text_; }
  // The text's parts, for a front end that lays them out itself: the model, and after the
  // caption the rate, or before the phase's second frame the words that say it is coming.
  static constexpr std::string_view kName = "rotdemo";
  const std::string& Model() const { return model_; }
  static std::string RateOrFirstFrame(const PhaseReading& reading);

 private:
  struct KnownCaption {
    std::string utf8;
    std::vector<uint32_t> ink;  // the screen offsets of its glyphs' set pixels
  };
  std::string CaptionShown(const std::vector<uint8_t>& graphics) const;
  std::string TextOf(const PhaseReading& reading) const;

  std::string model_;
  std::vector<KnownCaption> captions_;
  bool inGraphics_ = false;  // whether the screen before was in mode 13h
  PhaseReading reading_;
  std::string text_;
};

// The model's name in a readout: the chips it stands for, or its ROTDEMO_CPU name.
std::string ModelReadoutName(CpuModel model);
