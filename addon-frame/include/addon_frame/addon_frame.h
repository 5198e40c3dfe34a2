// The add-on frame, whole: include this one header in an add-on.
#pragma once

#include "addon_frame/addon_env_data.h"
#include "addon_frame/background_task.h"
#include "addon_frame/call_context.h"
#include "addon_frame/env.h"
#include "addon_frame/js_callback_ref.h"
#include "addon_frame/js_channel.h"
#include "addon_frame/node_api_table.h"
#include "addon_frame/promise_settler.h"
#include "addon_frame/registration.h"
