// The Finder's name of a volume's root folder: the name of the volume the simulated Mac lists.
#include "platform/foundation/url_resources.h"
#include "sim/testing/sim_root.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using platform::foundation::ResourceKey;
using platform::foundation::ResourceValue;
using platform::foundation::Url;

std::optional<ResourceValue> localized_name(const std::string& path) {
  return Url::file_url_with_path(path).resource_value(ResourceKey::LocalizedName);
}

TEST(VolumeRootName, IsTheListedVolumesNameWhicheverPathLeadsThere) {
  sim::testing::SimRoot root;
  std::filesystem::create_directories(root.at("/Volumes/Disk/sub"));
  root.set_state("volumes", R"([{"path":")" + root.at("/Volumes/Disk") +
                                R"(","name":"Backup Disk"},{"path":")" + root.at("/Volumes") +
                                R"("}])");
  EXPECT_EQ(localized_name(root.at("/Volumes/Disk")), ResourceValue("Backup Disk"));
  EXPECT_EQ(localized_name(root.at("/Volumes/Disk/sub/..")), ResourceValue("Backup Disk"));
  // A folder inside the volume, and a volume listed without a name, keep their own names.
  EXPECT_EQ(localized_name(root.at("/Volumes/Disk/sub")), ResourceValue("sub"));
  EXPECT_EQ(localized_name(root.at("/Volumes")), ResourceValue("Volumes"));
}

} // namespace
