// The record of VoiceOver's preferences. Each setting has a suite handle of its own and the value
// its key held when recorded; discarding a setting restores it (the key removed again when it was
// absent), so discarding the record restores all nine, in order. The record is process-wide and
// outlives every environment: a host that ends without a reset leaves the written values in place.
#include "voiceover_settings.h"

#include "internal_ipc/virtual_synth.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/system/fatal.h"
#include "platform/system/never_destroyed.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace voicerelay {

namespace {

using addon_frame::CallContext;
using addon_frame::Js;
using platform::foundation::NSUserDefaults;
using platform::foundation::PropertyList;

constexpr std::string_view kVoiceOver = "com.apple.VoiceOver4/default";

// The value a setting gets: a boolean (setBool:forKey:), a string (setObject:forKey:), an integer
// (setInteger:forKey:), or the voice-selection array, built when it is written.
struct VoiceSelections {};
using Written = std::variant<bool, std::string_view, std::int64_t, VoiceSelections>;

struct SettingSpec {
  std::string_view suite;
  std::string_view key;
  Written value;
};

const SettingSpec kSettings[] = {
    {.suite = "com.apple.VoiceOverTraining", .key = "doNotShowSplashScreen", .value = true},
    {.suite = kVoiceOver, .key = "SCRVoiceOverCursorEnabled", .value = false},
    {.suite = kVoiceOver,
     .key = "SCRCategories_SCRCategorySystemWide_SCRSpeechComponentSettings_SCRDisableSpeech",
     .value = false},
    {.suite = kVoiceOver,
     .key = "SCRCategories_SCRCategorySystemWide_SCRSoundComponentSettings_SCRDisableSound",
     .value = true},
    {.suite = kVoiceOver, .key = "SCRDisplayTextEnabled", .value = false},
    {.suite = kVoiceOver, .key = "loginGreeting", .value = std::string_view("")},
    {.suite = kVoiceOver,
     .key = "SCRCategories_SCRCategorySystemWide_SCRSpeechLanguages_default_"
            "SCRSpeechComponentSettings_SCRVoiceIdentifier",
     .value = internal_ipc::kVirtualSynthVoiceIdentifier},
    {.suite = kVoiceOver,
     .key = "SCRCategories_SCRCategorySystemWide_SCRSpeechLanguages_default_"
            "SCRSpeechComponentSettings_SCRRateAsPercent",
     .value = std::int64_t{50}},
    {.suite = "com.apple.SpeakSelection",
     .key = "VoiceOverDefaultVoiceSelections",
     .value = VoiceSelections{}},
};

// One recorded preference; discarding it puts the previous value back.
class ReconfiguredSetting {
public:
  ReconfiguredSetting(std::string_view suite, std::string_view key)
      : defaults_(NSUserDefaults::initWithSuiteName(suite)), key_(key) {
    if (!defaults_)
      platform::fatal("no preference suite " + std::string(suite));
    previous_ = defaults_->objectForKey(key_);
  }
  ReconfiguredSetting(ReconfiguredSetting&&) noexcept = default;
  ReconfiguredSetting& operator=(ReconfiguredSetting&&) = delete;
  ~ReconfiguredSetting() { restore(); }

  // Puts the previous value back (removes the key when there was none) and lets the handle go;
  // once only. No synchronize: a write is on disk when it returns.
  void restore() {
    if (!defaults_)
      return;
    (void)defaults_->setObject(previous_, key_);
    defaults_.reset();
    previous_.reset();
  }

  NSUserDefaults& defaults() const { return *defaults_; }
  std::string_view key() const { return key_; }

private:
  std::unique_ptr<NSUserDefaults> defaults_; // null once moved from
  std::string_view key_;
  std::optional<PropertyList> previous_; // none: the key was absent
};

// The language of the current locale: its identifier up to the first "_" (never cut at "-").
std::string language_code() {
  std::string identifier = platform::foundation::current_locale_identifier();
  return identifier.substr(0, identifier.find('_'));
}

PropertyList voice_selections() {
  PropertyList language = PropertyList::string(language_code());
  PropertyList selection = PropertyList::dictionary();
  selection.setObject(PropertyList::string("Speech.VoiceSelection"), "_type");
  selection.setObject(PropertyList::unsigned_integer(0), "_version");
  selection.setObject(PropertyList::real(0.5), "pitch");
  selection.setObject(PropertyList::real(0.5), "rate");
  selection.setObject(PropertyList::string(internal_ipc::kVirtualSynthVoiceIdentifier), "voiceId");
  selection.setObject(PropertyList::unsigned_integer(1), "volume");
  const PropertyList elements[] = {language, selection};
  return PropertyList::array(elements);
}

// The nine records, in the table's order; discarded 1 to 9.
class VoiceOverSettings {
public:
  VoiceOverSettings() {
    for (const SettingSpec& spec : kSettings)
      settings_.emplace_back(spec.suite, spec.key);
  }
  VoiceOverSettings(VoiceOverSettings&&) noexcept = default;
  VoiceOverSettings& operator=(VoiceOverSettings&&) = delete;
  ~VoiceOverSettings() {
    for (ReconfiguredSetting& setting : settings_)
      setting.restore();
  }

  void set_for_remote_accessibility() {
    for (std::size_t i = 0; i < settings_.size(); ++i) {
      NSUserDefaults& defaults = settings_[i].defaults();
      std::string_view key = settings_[i].key();
      std::visit(
          [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
              (void)defaults.setBool(value, key);
            else if constexpr (std::is_same_v<T, std::string_view>)
              (void)defaults.setObject(PropertyList::string(value), key);
            else if constexpr (std::is_same_v<T, std::int64_t>)
              (void)defaults.setInteger(value, key);
            else
              (void)defaults.setObject(voice_selections(), key);
          },
          kSettings[i].value);
      (void)defaults.synchronize();
    }
  }

private:
  std::vector<ReconfiguredSetting> settings_;
};

// VOICEOVER_SETTINGS.
struct SettingsSlot {
  std::mutex lock;
  std::optional<VoiceOverSettings> settings;
};

SettingsSlot& voiceover_settings() {
  static platform::NeverDestroyed<SettingsSlot> slot;
  return slot.value;
}

} // namespace

Js<napi_value> configure_voiceover_for_remote_accessibility(CallContext& cx) {
  SettingsSlot& slot = voiceover_settings();
  std::lock_guard guard(slot.lock);
  // A second configure records the user's own values again, not the ones the first one wrote.
  slot.settings.reset();
  VoiceOverSettings settings;
  settings.set_for_remote_accessibility();
  slot.settings.emplace(std::move(settings));
  return cx.undefined();
}

Js<napi_value> reset_voiceover_settings(CallContext& cx) {
  SettingsSlot& slot = voiceover_settings();
  std::lock_guard guard(slot.lock);
  slot.settings.reset();
  return cx.undefined();
}

} // namespace voicerelay
