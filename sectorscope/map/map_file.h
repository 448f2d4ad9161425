// The map saved beside the file dropped, as the dump and the log are.
#pragma once

#include <string>
#include <string_view>

#include "sectorscope/drop_context.h"

namespace sectorscope {

inline constexpr std::string_view MapTooLarge = "ATTENTION! Map too large - not written!";

// The image's name with ".svg" for its extension.
std::string MapFileName(const std::string& imageName);

// Draws the drop's disk into MapFileName of the image it describes (for a
// rebuild, the image written), replacing a file of that name only when
// complete. Nothing is drawn when the drop got no disk, or a rebuild stopped
// before writing its image. Throws common::FileError.
void SaveMap(DropContext& context);

} // namespace sectorscope
