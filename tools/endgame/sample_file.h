// Files of training samples: the raw TrainingSample records, one after the other.
#pragma once

#include "tools/endgame/net_trainer.h"

#include <string>
#include <vector>

namespace BG {

// Appends the samples of every file of a comma-separated list. False (with a
// message on stderr) when a file is missing or its size is not a whole number of samples.
bool ReadSampleFiles(const std::string& paths, std::vector<TrainingSample>& out);

// Writes the samples to a new file beside `path`, then renames it over `path`.
bool WriteSampleFile(const std::string& path, const std::vector<TrainingSample>& samples);

}  // namespace BG
