#include "stream_protocol.h"

#include "stream_client.h"

namespace karabiner_virtual_hid_client::detail {

std::vector<std::uint8_t> make_frame(std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> frame;
  frame.reserve(4 + payload.size());
  auto length = static_cast<std::uint32_t>(payload.size());
  for (int shift = 24; shift >= 0; shift -= 8)
    frame.push_back(static_cast<std::uint8_t>(length >> shift));
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

std::vector<std::uint8_t> answer_to(std::span<const std::uint8_t> message) {
  if (message.size() < 9 || message[0] != 0x04)
    return {};
  std::vector<std::uint8_t> answer{0x05};
  answer.insert(answer.end(), message.begin() + 1, message.begin() + 9);
  return answer;
}

namespace {

// One request: the next number, the code and the body, framed and written whole.
tl::expected<void, Failure> send_request(StreamClient& client, std::uint8_t code,
                                         std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> payload = client.init_request_buffer(code, body.size());
  payload.insert(payload.end(), body.begin(), body.end());
  return client.write_frame(payload);
}

class StreamVirtualKeyboard final : public CodedVirtualKeyboard {
public:
  StreamVirtualKeyboard(const StreamProtocol& protocol, std::unique_ptr<StreamClient> client)
      : CodedVirtualKeyboard(protocol.posts), protocol_(protocol), client_(std::move(client)) {}

  ~StreamVirtualKeyboard() override {
    // A terminate that cannot be written changes nothing: the connection closes all the same.
    (void)post(protocol_.terminate_code, {});
  }

private:
  tl::expected<void, Failure> post(std::uint8_t code, std::span<const std::uint8_t> body) override {
    return send_request(*client_, code, body);
  }

  const StreamProtocol& protocol_;
  std::unique_ptr<StreamClient> client_;
};

// 5824 (vendor), 10203 (product) and 33 (country code), each 64-bit little-endian.
constexpr std::uint8_t kInitializeBody[] = {0xC0, 0x16, 0, 0, 0,  0, 0, 0, 0xDB, 0x27, 0, 0,
                                            0,    0,    0, 0, 33, 0, 0, 0, 0,    0,    0, 0};

} // namespace

NewVirtualKeyboard new_stream_virtual_keyboard(const StreamProtocol& protocol) {
  auto client = StreamClient::connect(protocol);
  if (!client)
    return tl::unexpected(client.error());
  // A failed initialize drops the client, which shuts the connection down and ends both threads.
  if (auto sent = send_request(**client, protocol.initialize_code, kInitializeBody); !sent)
    return tl::unexpected(sent.error());
  return std::make_unique<StreamVirtualKeyboard>(protocol, std::move(*client));
}

} // namespace karabiner_virtual_hid_client::detail
