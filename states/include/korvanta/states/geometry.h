#pragma once

/// Geometry records: only their class versions are registered. No state member holds them and
/// nothing writes them.

#include <cereal/cereal.hpp>

namespace korvanta::states {

struct Transform {};
struct Warp {};
struct Angle {};
struct Crop {};
struct Point {};
struct Position {};
struct Translate {};

}  // namespace korvanta::states

CEREAL_CLASS_VERSION(korvanta::states::Transform, 2)
CEREAL_CLASS_VERSION(korvanta::states::Warp, 1)
CEREAL_CLASS_VERSION(korvanta::states::Angle, 1)
CEREAL_CLASS_VERSION(korvanta::states::Crop, 1)
CEREAL_CLASS_VERSION(korvanta::states::Point, 1)
CEREAL_CLASS_VERSION(korvanta::states::Position, 1)
CEREAL_CLASS_VERSION(korvanta::states::Translate, 1)
