/*
 * Decides whether directories lie inside the data root by resolving them with realpath and
 * comparing the result with the root, which is resolved once at construction. HoldsInside
 * remembers the answer for each directory, while StillHoldsInside and LinkStaysInside always
 * resolve anew.
 */
#include "check/root_boundary.h"

#include <errno.h>
#include <stdlib.h>

#include <memory>

#include "station/station_directory.h"

namespace {

// `path` resolved, or "" with errno set.
std::string Resolved(const std::string& path) {
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    return real ? std::string(real.get()) : std::string();
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A path with no slash lies in the current directory; for example, "a/b/c.seg" gives "a/b".
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

RootBoundary::RootBoundary(const std::string& dataRoot) : realRoot_(RealDataRoot(dataRoot)) {}

bool RootBoundary::Resolve(const std::string& directory) const {
    const std::string real = Resolved(directory);
    // A directory that does not exist counts as inside. Any other failure to resolve it, such as a
    // loop or a denied lookup, counts as outside.
    if (real.empty()) return errno == ENOENT || errno == ENOTDIR;
    return !realRoot_.empty() && IsWithinRoot(realRoot_, real);
}

bool RootBoundary::HoldsInside(const std::string& diskPath) {
    const std::string directory = DirectoryOf(diskPath);
    if (const auto known = directories_.find(directory); known != directories_.end())
        return known->second;
    const bool inside = Resolve(directory);
    directories_.emplace(directory, inside);
    return inside;
}

bool RootBoundary::StillHoldsInside(const std::string& diskPath) const {
    return Resolve(DirectoryOf(diskPath));
}

bool RootBoundary::LinkStaysInside(const std::string& diskPath) const {
    const std::string real = Resolved(diskPath);
    return !real.empty() && !realRoot_.empty() && IsWithinRoot(realRoot_, real);
}
