#pragma once
// Where the data root ends: a path below it whose directories lead out of it through a
// symbolic link is outside, and a check never changes what lies there.

#include <string>
#include <unordered_map>

class RootBoundary {
  public:
    explicit RootBoundary(const std::string& dataRoot);

    // True when the directory that holds `diskPath` resolves to a place inside the data root
    // (or does not exist). Each directory is resolved once.
    bool HoldsInside(const std::string& diskPath);
    // The same, resolved anew: for the moment just before a file is changed.
    bool StillHoldsInside(const std::string& diskPath) const;
    // True when `diskPath`, a symbolic link, resolves to a place inside the data root.
    bool LinkStaysInside(const std::string& diskPath) const;

  private:
    bool Resolve(const std::string& directory) const;

    std::string realRoot_;  // "" when the root cannot be resolved: nothing is inside
    std::unordered_map<std::string, bool> directories_;
};
