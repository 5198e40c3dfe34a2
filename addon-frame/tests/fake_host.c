/* A stand-in host for the binding's fatal exits: it exports napi_get_version (or not) and, by
 * variant, the Node-API functions of some groups (as stubs never meant to run), loads an add-on
 * and calls its napi_register_module_v1. Usage: fake_host_VARIANT VERSION ADDON. */
#include "addon_frame/node_api_functions.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#define ZOL_STUB(name)                                                                             \
  void name(void) { abort(); }

#if defined(ZOL_FAKE_HOST_partial) || defined(ZOL_FAKE_HOST_full)
static unsigned host_version;
int napi_get_version(void* env, unsigned* result) {
  (void)env;
  *result = host_version;
  return 0;
}
ZOL_NODE_API_GROUP_1(ZOL_STUB)
ZOL_NODE_API_GROUP_4(ZOL_STUB)
#endif
#if defined(ZOL_FAKE_HOST_full)
ZOL_NODE_API_GROUP_5(ZOL_STUB)
ZOL_NODE_API_GROUP_6(ZOL_STUB)
#endif

typedef void* (*register_module)(void* env, void* exports);

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s VERSION ADDON\n", argv[0]);
    return 2;
  }
#if defined(ZOL_FAKE_HOST_partial) || defined(ZOL_FAKE_HOST_full)
  host_version = (unsigned)strtoul(argv[1], NULL, 10);
#endif
  void* addon = dlopen(argv[2], RTLD_NOW);
  if (addon == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  register_module init = (register_module)dlsym(addon, "napi_register_module_v1");
  if (init == NULL) {
    fprintf(stderr, "no napi_register_module_v1\n");
    return 2;
  }
  void* exports = &argc;
  if (init(&argc, exports) != exports)
    return 3;
  printf("registration returned\n");
  return 0;
}
