// NSWindow and its delegate: a window with a content view, key window state, the first responder
// and the key view loop, the field editor, sheets, and key and mouse dispatch.
//
// Key presses reach a window in AppKit's order (NSApplication sendEvent:): first as a key
// equivalent to the key window (performKeyEquivalent:, which offers it to the content view's
// shown views depth first, buttons matching their key equivalent and mask), then to the main
// menu, then as keyDown: to the first responder, whose chain ends at the window (Tab moves along
// the key view loop). A window with an attached sheet passes its keys to the sheet, which is
// the key window.
#pragma once

#include "platform/appkit/event.h"
#include "platform/appkit/geometry.h"
#include "platform/appkit/object.h"
#include "platform/appkit/text_field.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::appkit {

class NSApplication;
class NSView;
class NSWindow;

using NSWindowStyleMask = NSUInteger;
inline constexpr NSWindowStyleMask NSWindowStyleMaskBorderless = 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskTitled = 1;
inline constexpr NSWindowStyleMask NSWindowStyleMaskClosable = 2;
inline constexpr NSWindowStyleMask NSWindowStyleMaskMiniaturizable = 4;
inline constexpr NSWindowStyleMask NSWindowStyleMaskResizable = 8;

using NSBackingStoreType = NSUInteger;
inline constexpr NSBackingStoreType NSBackingStoreBuffered = 2;

/// NSModalResponse: how a sheet ended. Alert buttons answer 1000 + their index.
using NSModalResponse = NSInteger;
inline constexpr NSModalResponse NSModalResponseStop = -1000;
inline constexpr NSModalResponse NSModalResponseAbort = -1001;
inline constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;

/// NSWindowDelegate.
class NSWindowDelegate {
public:
  virtual ~NSWindowDelegate() = default;
  /// windowShouldClose:: asked by performClose: (the title bar's close button); NO keeps the
  /// window open.
  virtual bool window_should_close(NSWindow& window) {
    (void)window;
    return true;
  }
  /// windowDidResize:: after the content size changed.
  virtual void window_did_resize(NSWindow& window) { (void)window; }
};

class NSWindow : public NSResponder {
public:
  /// initWithContentRect:styleMask:backing:defer: for the application `app`. The window gets a
  /// content view of the rectangle's size, except when the simulated system's state key
  /// `noContentView` is true. It is not shown until ordered front.
  NSWindow(NSApplication& app, NSRect content_rect, NSWindowStyleMask style,
           NSBackingStoreType backing, bool defer);
  ~NSWindow() override;

  NSApplication& application() const { return *app_; }
  NSWindowStyleMask style_mask() const { return style_; }

  NSView* content_view() const { return content_view_.get(); }
  void set_content_view(std::shared_ptr<NSView> view);
  const std::string& title() const { return title_; }
  void set_title(std::string title) { title_ = std::move(title); }
  bool is_released_when_closed() const { return released_when_closed_; }
  void set_released_when_closed(bool released) { released_when_closed_ = released; }
  void set_delegate(std::weak_ptr<NSWindowDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<NSWindowDelegate> delegate() const { return delegate_.lock(); }

  /// The content rectangle on the screen (origin bottom-left of the main display).
  NSRect content_rect() const { return content_rect_; }
  /// setContentSize:: clamped to the minimum content size; windowDidResize: follows a change.
  void set_content_size(NSSize size);
  NSSize content_min_size() const { return content_min_size_; }
  void set_content_min_size(NSSize size) { content_min_size_ = size; }
  /// center: puts the window in the middle of the main display (`displays` of the state).
  void center();

  /// makeKeyAndOrderFront:: shows the window in front and makes it the key window (a
  /// miniaturized window stays miniaturized).
  void make_key_and_order_front();
  /// orderOut:: hides the window; it stops being key.
  void order_out();
  /// close: orders the window out for good: its sheet ends, it leaves the application's windows.
  void close();
  /// performClose:: the title bar's close button: asks the delegate, closes on YES.
  void perform_close();
  void miniaturize();
  void deminiaturize();
  bool is_visible() const { return visible_; }
  bool is_miniaturized() const { return miniaturized_; }
  /// Whether this is the application's key window (a window with a sheet is not: the sheet is).
  bool is_key_window() const;

  /// firstResponder: a view, the field editor, or the window itself.
  NSResponder* first_responder() const;
  /// makeFirstResponder:: asks the current first responder to resign and `responder` to become
  /// (null: the window itself); an editable text field hands focus to the field editor. NO
  /// when either refuses or the responder cannot take focus (hidden, not in this window).
  bool make_first_responder(NSResponder* responder);
  void set_initial_first_responder(std::weak_ptr<NSView> view) { initial_ = std::move(view); }
  void set_autorecalculates_key_view_loop(bool recalculates) { recalculates_ = recalculates; }
  /// The key view loop: the shown views that take focus, top to bottom, then left to right (a
  /// list by its scroll view). Always recalculated so: there are no nextKeyView links here.
  std::vector<NSView*> key_view_loop() const;
  /// selectNextKeyView:, selectPreviousKeyView:: focus moves along the key view loop.
  void select_next_key_view();
  void select_previous_key_view();
  /// The window's field editor (fieldEditor:forObject:).
  NSText& field_editor() { return *field_editor_; }

  /// beginSheet:completionHandler:: attaches `sheet`; a sheet asked for while another is
  /// attached waits until that one ends. The handler runs with the response when it ends.
  void begin_sheet(std::shared_ptr<NSWindow> sheet, std::function<void(NSModalResponse)> handler);
  /// endSheet:returnCode:: ends `sheet` (attached or waiting) and runs its handler.
  void end_sheet(NSWindow& sheet, NSModalResponse response);
  /// endSheet:: ends it with NSModalResponseStop.
  void end_sheet(NSWindow& sheet) { end_sheet(sheet, NSModalResponseStop); }
  /// attachedSheet, or null.
  NSWindow* attached_sheet() const;
  /// sheetParent, for a sheet.
  NSWindow* sheet_parent() const { return sheet_parent_; }
  /// What made the sheet (an NSAlert), kept alive while it is attached.
  void set_sheet_owner(std::shared_ptr<NSObject> owner) { sheet_owner_ = std::move(owner); }
  const std::shared_ptr<NSObject>& sheet_owner() const { return sheet_owner_; }

  /// performKeyEquivalent:: offers the event to the content view's views.
  bool perform_key_equivalent(NSEvent& event) override;
  /// The end of the responder chain: Tab and Shift+Tab move along the key view loop.
  void key_down(NSEvent& event) override;
  /// sendEvent:: a mouse event to the view under it; a key event as keyDown: to the first
  /// responder (the application has offered its key equivalents before).
  void send_event(NSEvent& event);
  /// The frontmost window for keys: the attached sheet (recursively), else this window.
  NSWindow& key_target();

private:
  friend class NSApplication;
  friend class NSView;
  /// Called by views leaving the window or being hidden: focus inside `view` goes to the window.
  void view_leaving(NSView& view);
  void end_editing();

  struct PendingSheet {
    std::shared_ptr<NSWindow> sheet;
    std::function<void(NSModalResponse)> handler;
  };

  std::shared_ptr<NSApplication> app_;
  NSWindowStyleMask style_;
  NSRect content_rect_;
  NSSize content_min_size_;
  std::shared_ptr<NSView> content_view_;
  std::string title_;
  bool released_when_closed_ = true;
  std::weak_ptr<NSWindowDelegate> delegate_;
  std::weak_ptr<NSResponder> first_responder_; // empty: the window itself
  std::weak_ptr<NSView> initial_;
  bool recalculates_ = false;
  std::shared_ptr<NSText> field_editor_ = std::make_shared<NSText>();
  std::deque<PendingSheet> sheets_; // the front one is attached
  NSWindow* sheet_parent_ = nullptr;
  std::shared_ptr<NSObject> sheet_owner_;
  bool visible_ = false;
  bool miniaturized_ = false;
  bool closed_ = false;
};

} // namespace platform::appkit
