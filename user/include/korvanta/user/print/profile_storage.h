#pragma once

/// The user's library of print profiles: the film storage over "print_profiles_1_4.db".

#include "korvanta/user/film/profile_storage.h"

namespace korvanta::platform::print {

class ProfileStorage : public film::ProfileStorage {
public:
    ProfileStorage(const std::string& dir, bool read_only);
};

}  // namespace korvanta::platform::print
