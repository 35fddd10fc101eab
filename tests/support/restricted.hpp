#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include "support/files.hpp"

namespace kestrune::test {

/// Gives something in a temporary folder narrow permissions for a while. Root, whom they would not bind, becomes
/// another user meanwhile.
class Restricted {
public:
    Restricted(const TempDir& dir, std::string_view name, mode_t mode) : path_(dir / name), user_(geteuid()) {
        constexpr uid_t nobody = 65534;
        chmod(dir.path().c_str(), 0755);
        chmod(path_.c_str(), mode);
        EXPECT_EQ(seteuid(user_ == 0 ? nobody : user_), 0);
    }

    ~Restricted() {
        EXPECT_EQ(seteuid(user_), 0);
        chmod(path_.c_str(), 0755);
    }

private:
    std::string path_;
    uid_t user_;
};

}  // namespace kestrune::test
