// The roots of the AppKit stand-in's class tree: NSObject, target-action selectors and the
// responder.
//
// Objects are held by `std::shared_ptr` (retain and release); references AppKit does not retain
// (a control's target, a window's delegate, a table's data source) are weak. Every object is made
// with `std::make_shared`, so that it can hand out references to itself.
//
// Everything in the stand-in runs on the main run loop's thread (the JavaScript thread); nothing
// takes a lock.
#pragma once

#include <memory>

namespace platform::appkit {

class NSEvent;

class NSObject : public std::enable_shared_from_this<NSObject> {
public:
  NSObject() = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;
  virtual ~NSObject() = default;
};

/// An action message a control sends to its target, with the control as sender. Make one from a
/// method `void T::name(NSObject& sender)` with `selector<&T::name>`.
using Selector = void (*)(NSObject& target, NSObject& sender);

namespace detail {
template <class M> struct ActionClass;
template <class T> struct ActionClass<void (T::*)(NSObject&)> { using type = T; };
template <auto Method> void send_to(NSObject& target, NSObject& sender) {
  // A target of another class does not respond to the selector: the message goes nowhere.
  if (auto* t = dynamic_cast<typename ActionClass<decltype(Method)>::type*>(&target))
    (t->*Method)(sender);
}
} // namespace detail

/// @selector(name:) for the action method `Method` of a class derived from NSObject.
template <auto Method> inline constexpr Selector selector = &detail::send_to<Method>;

/// Sends `action` to `target` with `sender`, as NSApplication sendAction:to:from: does for a
/// target that is set; false when the target is gone or there is no action.
bool send_action(Selector action, const std::weak_ptr<NSObject>& target, NSObject& sender);

/// NSResponder: an object in a window's responder chain.
class NSResponder : public NSObject {
public:
  /// The next responder: a view's superview (a table's scroll view), the content view's window.
  virtual NSResponder* next_responder() const { return nullptr; }
  /// Whether the responder takes keyboard focus when asked; NO by default.
  virtual bool accepts_first_responder() const { return false; }
  /// Called when the window is about to make this the first responder; YES lets it.
  virtual bool become_first_responder() { return true; }
  /// Called when the window is about to take first responder away; YES lets it.
  virtual bool resign_first_responder() { return true; }
  /// A key press for the first responder; by default passed to the next responder, and dropped
  /// at the end of the chain.
  virtual void key_down(NSEvent& event);
  /// A key press offered as a key equivalent; YES when the responder handled it.
  virtual bool perform_key_equivalent(NSEvent& event);
};

} // namespace platform::appkit
