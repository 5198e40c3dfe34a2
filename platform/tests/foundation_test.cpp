// Foundation's text, URL resource values and mounted volumes, as the stand-in answers them.
#include "platform/foundation/locale.h"
#include "platform/foundation/text.h"
#include "platform/foundation/thread.h"
#include "platform/foundation/url_resources.h"
#include "platform/system/thread_name.h"
#include "sim/testing/case_name.h"
#include "sim/testing/sim_root.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

namespace {

using platform::foundation::ResourceKey;
using platform::foundation::ResourceValue;
using platform::foundation::Url;

TEST(FoundationText, ValidAndLossy) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  } cases[] = {
      {"plain", true, "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       false,
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", false, "\xEF\xBF\xBD"},
      {"\xE2\x82", false, "\xEF\xBF\xBD"},             // one truncated sequence, one mark
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::foundation::is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(platform::foundation::lossy_utf8(c.bytes), c.lossy) << c.bytes;
  }
}

std::optional<ResourceValue> value(const std::string& path, ResourceKey key) {
  return Url::file_url_with_path(path).resource_value(key);
}

TEST(UrlResources, NamesHiddenAndPackages) {
  sim::testing::SimRoot sim;
  sim.write_file("/f/visible.txt", "");
  sim.write_file("/f/.dot", "");
  std::filesystem::create_directories(sim.at("/f/Tool.app"));
  sim.write_file("/f/file.app", "");
  EXPECT_EQ(value(sim.at("/f/visible.txt"), ResourceKey::LocalizedName),
            ResourceValue("visible.txt"));
  EXPECT_EQ(value(sim.at("/f/visible.txt"), ResourceKey::IsHidden), ResourceValue(false));
  EXPECT_EQ(value(sim.at("/f/.dot"), ResourceKey::IsHidden), ResourceValue(true));
  EXPECT_EQ(value(sim.at("/f/Tool.app"), ResourceKey::IsPackage), ResourceValue(true));
  EXPECT_EQ(value(sim.at("/f/file.app"), ResourceKey::IsPackage), ResourceValue(false));
  EXPECT_EQ(value(sim.at("/f/visible.txt"), ResourceKey::VolumeIsBrowsable), std::nullopt);
  // A path ending in "." or ".." leads to a folder, and the values are that folder's.
  EXPECT_EQ(value(sim.at("/f/Tool.app/."), ResourceKey::LocalizedName), ResourceValue("Tool.app"));
  EXPECT_EQ(value(sim.at("/f/Tool.app/.."), ResourceKey::LocalizedName), ResourceValue("f"));
  EXPECT_EQ(value(sim.at("/f/Tool.app/.."), ResourceKey::IsHidden), ResourceValue(false));
  // Like NSURL, nothing is known of an item that is not there.
  for (ResourceKey key :
       {ResourceKey::LocalizedName, ResourceKey::IsHidden, ResourceKey::IsPackage})
    EXPECT_EQ(value(sim.at("/f/.missing"), key), std::nullopt);
}

TEST(UrlResources, VolumesFromTheStateOrTheMountTable) {
  sim::testing::SimRoot sim;
  sim.set_state("volumes", "[{\"path\":\"/Volumes/A\",\"name\":\"Disk A\"},{\"path\":\"/B\"},7]");
  auto volumes = platform::foundation::mounted_volume_urls(
      platform::foundation::kVolumeEnumerationSkipHiddenVolumes);
  ASSERT_TRUE(volumes);
  ASSERT_EQ(volumes->size(), 2u);
  EXPECT_EQ((*volumes)[0].path(), "/Volumes/A");
  EXPECT_EQ((*volumes)[0].resource_value(ResourceKey::VolumeLocalizedName),
            ResourceValue("Disk A"));
  EXPECT_EQ((*volumes)[0].resource_value(ResourceKey::VolumeIsBrowsable), ResourceValue(true));
  EXPECT_EQ((*volumes)[1].resource_value(ResourceKey::VolumeLocalizedName), std::nullopt);

  sim.write_file("/sim/state.json", "{}");
  auto mounted = platform::foundation::mounted_volume_urls(0);
  ASSERT_TRUE(mounted);
  bool root = false;
  for (const Url& url : *mounted)
    root = root || url.path() == "/";
  EXPECT_TRUE(root); // this machine's own mount table
}

TEST(ThreadName, ShortenedToWhatLinuxTakes) {
  EXPECT_EQ(platform::thread_name_that_fits("file browser describe"), "file browser de");
  EXPECT_EQ(platform::thread_name_that_fits("short"), "short");
  // Never through a character: "é" is two bytes at 14 and 15.
  EXPECT_EQ(platform::thread_name_that_fits("abcdefghijklmn\xC3\xA9xyz"), "abcdefghijklmn");
  std::thread([] {
    platform::set_thread_name("file browser describe");
    char name[16] = {};
    ASSERT_EQ(::pthread_getname_np(::pthread_self(), name, sizeof name), 0);
    EXPECT_STREQ(name, "file browser de");
  }).join();
}

TEST(Thread, MainThreadIsTheProcessFirstThreadOnly) {
  EXPECT_TRUE(platform::foundation::is_main_thread());
  bool on_other = true;
  std::thread([&] { on_other = platform::foundation::is_main_thread(); }).join();
  EXPECT_FALSE(on_other);
}

// The current locale, from the simulated Mac's key or from the process's environment.
struct LocaleCase {
  const char* name;
  const char* state; ///< the JSON of the key `locale`, or none
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
  const char* identifier;
};

class CurrentLocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(CurrentLocale, Identifier) {
  const LocaleCase& c = GetParam();
  sim::testing::SimRoot sim;
  if (c.state != nullptr)
    sim.set_state("locale", c.state);
  auto set = [](const char* variable, const char* value) {
    if (value == nullptr)
      ::unsetenv(variable);
    else
      ::setenv(variable, value, 1);
  };
  set("LC_ALL", c.lc_all);
  set("LC_MESSAGES", c.lc_messages);
  set("LANG", c.lang);
  EXPECT_EQ(platform::foundation::current_locale_identifier(), c.identifier);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CurrentLocale,
    testing::Values(
        LocaleCase{"StateAsItStands", "\"zh-Hans_CN\"", "de_DE.UTF-8", nullptr, nullptr,
                   "zh-Hans_CN"},
        LocaleCase{"StateNotAStringIsIgnored", "42", nullptr, nullptr, "fr_FR.UTF-8", "fr_FR"},
        LocaleCase{"CodeSetDropped", nullptr, "de_DE.UTF-8", nullptr, nullptr, "de_DE"},
        LocaleCase{"ModifierDropped", nullptr, nullptr, "sv_FI@euro", nullptr, "sv_FI"},
        LocaleCase{"CodeSetAndModifierDropped", nullptr, nullptr, nullptr, "ca_ES.UTF-8@valencia",
                   "ca_ES"},
        LocaleCase{"LanguageAlone", nullptr, nullptr, nullptr, "de", "de"},
        LocaleCase{"AllBeforeMessagesBeforeLang", nullptr, "it_IT", "es_ES", "en_GB", "it_IT"},
        LocaleCase{"MessagesBeforeLang", nullptr, nullptr, "es_ES", "en_GB", "es_ES"},
        LocaleCase{"EmptyCountsAsUnset", nullptr, "", "", "pt_BR.UTF-8", "pt_BR"},
        LocaleCase{"C", nullptr, "C", nullptr, "de_DE", "en_US_POSIX"},
        LocaleCase{"CWithCodeSet", nullptr, nullptr, nullptr, "C.UTF-8", "en_US_POSIX"},
        LocaleCase{"Posix", nullptr, nullptr, nullptr, "POSIX", "en_US_POSIX"},
        LocaleCase{"NothingSet", nullptr, nullptr, nullptr, nullptr, "en_US_POSIX"}),
    sim::testing::CaseName{});

} // namespace
