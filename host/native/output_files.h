// The files a run writes besides its standard streams (the dump, the captures): their paths
// checked before the run starts, and each written whole or not at all.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Why an output path cannot serve, with the host's exit code for it: a path of the wrong kind or
// one already in use is a refused setting; one the system will not let us write is "not
// writable".
struct OutputRefusal {
  int exitCode = 0;
  std::string message;
};

// The dump file: refused when it is a FIFO, a device or a folder, when it is the picture the
// program reads (picture: its host path, empty when there is none), or when its folder cannot
// take a file. A usable dump's older file is removed, so that no earlier run's dump outlives a
// run that does not end cleanly.
std::optional<OutputRefusal> PrepareDumpFile(const std::filesystem::path& file,
                                             const std::filesystem::path& picture);

// The recording (ROTDEMO_RECORD=FILE.gif): refused and prepared as the dump is.
std::optional<OutputRefusal> PrepareRecordingFile(const std::filesystem::path& file,
                                                  const std::filesystem::path& picture);

// The capture folder: created when missing; refused when it is not a writable folder or already
// holds captures (NNNNNN.png, which a new run's would mix with).
std::optional<OutputRefusal> PrepareRecordFolder(const std::filesystem::path& folder);

// Whether name is a capture's file name: six digits and ".png".
bool IsCaptureName(const std::string& name);

// Writes file through write (which gives false, with the reason in error, when it fails): into a
// temporary file of the same folder, renamed over file once all of it is written, so that file
// is either the whole new content or what it was before. False, with the reason in error, when
// anything fails; the temporary file is removed then.
bool WriteFileWhole(const std::filesystem::path& file,
                    const std::function<bool(std::FILE* stream, std::string& error)>& write,
                    std::string& error);
