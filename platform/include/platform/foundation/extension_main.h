// NSExtensionMain, the entry of an app extension, and the principal class it instantiates.
//
// On a Mac the system loads the extension into a process of its own and calls into it from
// threads of its own. Here NSExtensionMain plays the system's side for an audio-unit extension
// over standard input and output: one JSON object a line in, one line of JSON out per request,
// in request order. Each request runs on a thread of its own as soon as it is read, without
// waiting for earlier ones to return; renders run one after another on a render thread of their
// own. End of input ends the host once every request read has been answered.
//
//   {"op":"voices"}                               -> {"voices":[{"name":..,"identifier":..,
//                                                     "primaryLanguages":[..],
//                                                     "supportedLanguages":[..]}]}
//   {"op":"create","errorPointer":true}           -> {"unit":1}, or {"unit":null,"error":
//                                                     {"domain":"..","code":1}} ("error":null when
//                                                     nothing was stored or errorPointer is false)
//   {"op":"busses","unit":1}                      -> {"busses":[{"sampleRate":48000,"channels":1,
//                                                     "layoutTag":6553601,"float32":true,
//                                                     "interleaved":false}]}
//   {"op":"synthesize","unit":1,"ssml":"..","voice":".."}  -> {"ok":true} once the call returned
//   {"op":"cancel","unit":1}                      -> {"ok":true} once the call returned
//   {"op":"render","unit":1,"flags":5,"fill":255,"buffers":[0,3,4,10,4096,null]}
//                                                 ->
//                                                 {"status":0,"flags":5,"zeroed":[0,0,4,8,4096,0]}
//   {"op":"release","unit":1}                     -> {"ok":true}
//
// "voices" asks a unit made for the query (none when the factory gives none). "voice", the
// identifier of the request's voice, is optional (empty). A render's "buffers" are byte sizes,
// each buffer filled with "fill" before the call; null is a buffer without storage that
// announces 2048 bytes (512 frames of 32-bit float), and null "flags" is a null action flags
// pointer (answered as null). "zeroed" counts each buffer's leading zero bytes after the call.
// A request the host cannot carry out is answered {"refused":"<why>"}.
#pragma once

#include <memory>
#include <string_view>

namespace platform::foundation {

/// NSExtensionContext: what the host hands the principal class with a request.
class NSExtensionContext {};

/// NSExtensionRequestHandling: the protocol every principal class adopts.
class NSExtensionRequestHandling {
public:
  virtual ~NSExtensionRequestHandling() = default;
  /// beginRequestWithExtensionContext:
  virtual void beginRequestWithExtensionContext(NSExtensionContext& context) = 0;
};

/// The principal class's registration with the runtime, made when the executable loads (a
/// static object of the extension's own): its name and how an instance is made.
struct PrincipalClassRegistration {
  using Make = std::unique_ptr<NSExtensionRequestHandling> (*)();
  PrincipalClassRegistration(std::string_view name, Make make);
};

/// NSExtensionMain: instantiates the registered principal class and serves the system's requests
/// as above until end of input; returns 0 then. An extension without exactly one principal class
/// that adopts AUAudioUnitFactory is a fatal fault.
int NSExtensionMain(int argc, char** argv);

} // namespace platform::foundation
