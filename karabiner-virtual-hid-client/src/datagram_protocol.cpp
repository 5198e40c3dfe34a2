#include "datagram_protocol.h"

#include "datagram_client.h"
#include "karabiner_virtual_hid_client/service_paths.h"

#include "platform/system/fatal.h"
#include "platform/system/unique_dir.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <vector>

namespace karabiner_virtual_hid_client::detail {

tl::expected<std::string, Failure> find_service_socket(const std::string& folder) {
  platform::UniqueDir dir(::opendir(folder.c_str()));
  if (!dir)
    return tl::unexpected(errno_failure("opendir " + folder, errno));
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0)
        return tl::unexpected(errno_failure("readdir " + folder, errno));
      return tl::unexpected(Failure{"not found", ENOENT});
    }
    // The path keeps the name's bytes as they are, UTF-8 or not.
    std::string_view name(entry->d_name);
    if (is_server_socket_name(name))
      return folder + "/" + std::string(name);
  }
}

bool is_heartbeat_answer(std::span<const std::uint8_t> datagram) {
  return datagram.size() >= 5 && datagram[0] == 0x00;
}

namespace {

// One datagram: the module's header, the request code, then the body.
tl::expected<void, Failure> send_request(DatagramClient& client, const DatagramProtocol& protocol,
                                         std::uint8_t code, std::span<const std::uint8_t> body) {
  std::array<std::uint8_t, 128> request;
  size_t size = protocol.header.size() + 1 + body.size();
  if (size > request.size())
    platform::fatal("datagram request larger than any the protocol has");
  auto at = std::copy(protocol.header.begin(), protocol.header.end(), request.begin());
  *at++ = code;
  std::copy(body.begin(), body.end(), at);
  return client.send(std::span(request.data(), size));
}

class DatagramVirtualKeyboard final : public CodedVirtualKeyboard {
public:
  DatagramVirtualKeyboard(const DatagramProtocol& protocol, std::unique_ptr<DatagramClient> client)
      : CodedVirtualKeyboard(protocol.posts), protocol_(protocol), client_(std::move(client)) {}

  ~DatagramVirtualKeyboard() override {
    // A terminate that cannot be sent changes nothing: the connection closes all the same.
    (void)post(protocol_.terminate_code, {});
  }

private:
  tl::expected<void, Failure> post(std::uint8_t code, std::span<const std::uint8_t> body) override {
    return send_request(*client_, protocol_, code, body);
  }

  const DatagramProtocol& protocol_;
  std::unique_ptr<DatagramClient> client_;
};

} // namespace

NewVirtualKeyboard new_datagram_virtual_keyboard(const DatagramProtocol& protocol) {
  auto client = DatagramClient::connect();
  if (!client)
    return tl::unexpected(client.error());
  // A failed initialize releases the connection, which ends its heartbeat thread and removes the
  // client socket file; no terminate goes out for a keyboard that was never made.
  if (auto sent =
          send_request(**client, protocol, protocol.initialize_code, protocol.initialize_body);
      !sent)
    return tl::unexpected(sent.error());
  return std::make_unique<DatagramVirtualKeyboard>(protocol, std::move(*client));
}

} // namespace karabiner_virtual_hid_client::detail
