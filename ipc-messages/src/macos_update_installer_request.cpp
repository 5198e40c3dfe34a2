#include "internal_ipc/macos_update_installer_request.h"

#include "record_codec.h"

#include <array>

namespace internal_ipc {

namespace {
constexpr std::array<detail::FieldSpec, 1> kFields{{{"pkg_path", detail::FieldType::String}}};
} // namespace

tl::expected<std::string, EncodeError> to_json(const MacosUpdateInstallerRequest& request) {
  return detail::encode_record(kFields, {request.pkg_path});
}

tl::expected<MacosUpdateInstallerRequest, DecodeError>
decode_update_installer_request(std::string_view text) {
  return detail::decode_record(kFields, text).map([](detail::Record r) {
    return MacosUpdateInstallerRequest{std::get<std::string>(std::move(r[0]))};
  });
}

} // namespace internal_ipc
