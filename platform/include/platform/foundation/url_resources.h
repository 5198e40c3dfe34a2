// Foundation's file URLs and their resource values (NSURL `getResourceValue:forKey:error:`), and
// the default file manager's list of mounted volumes. The stand-in answers from the item the path
// leads to ("/a/b/." is the folder b): its localized name is its own name, it is hidden when that
// name begins with ".", and a folder is a package when its extension is one that the Finder shows
// as a single item; the root folder of a volume that the simulated Mac lists is called by the
// volume's name. The volumes are those of the mount table, or, in the simulated Mac, the list
// under the key "volumes" of sim/state.json ({"path","name"} objects) when that key is present.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::foundation {

/// The resource keys the system reads (`NSURLLocalizedNameKey`, ...).
enum class ResourceKey {
  LocalizedName,       ///< NSURLLocalizedNameKey (string)
  IsHidden,            ///< NSURLIsHiddenKey (boolean)
  IsPackage,           ///< NSURLIsPackageKey (boolean)
  VolumeIsBrowsable,   ///< NSURLVolumeIsBrowsableKey (boolean)
  VolumeLocalizedName, ///< NSURLVolumeLocalizedNameKey (string)
};

/// A resource value: an NSNumber holding a boolean, or an NSString (always valid UTF-8).
using ResourceValue = std::variant<bool, std::string>;

/// `NSVolumeEnumerationOptions`.
enum VolumeEnumerationOptions : unsigned {
  kVolumeEnumerationSkipHiddenVolumes = 1u << 1,
  kVolumeEnumerationProduceFileReferenceUrls = 1u << 2,
};

/// A file NSURL.
class Url {
public:
  /// `initFileURLWithPath:`; the path is an NSString, so it is valid UTF-8.
  static Url file_url_with_path(std::string path);

  /// The URL's `path`.
  const std::string& path() const { return path_; }

  /// `getResourceValue:forKey:error:`: the value, or none when the call fails (the item does not
  /// exist, or the key has no value for it).
  std::optional<ResourceValue> resource_value(ResourceKey key) const;

private:
  struct Volume {
    std::optional<std::string> name;
    bool browsable = false;
  };
  friend std::optional<std::vector<Url>> mounted_volume_urls(unsigned options);

  explicit Url(std::string path) : path_(std::move(path)) {}
  /// Whether the item exists; like NSURL, the answer is kept once asked.
  bool exists() const;
  bool is_directory() const;

  std::string path_;
  std::optional<Volume> volume_;
  mutable int status_ = 0; // 0 not asked, 1 missing, 2 exists, 3 exists and is a folder
};

/// `[[NSFileManager defaultManager] mountedVolumeURLsIncludingResourceValuesForKeys:nil
/// options:options]`: the mounted volumes in the system's order; none stands for a nil answer.
std::optional<std::vector<Url>> mounted_volume_urls(unsigned options);

} // namespace platform::foundation
