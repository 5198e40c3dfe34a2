#include "platform/system/paths.h"
#include "platform/system/sim_state.h"
#include "sim/testing/sim_root.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

namespace {

TEST(SystemPaths, MapUnderTheSimulationRoot) {
  sim::testing::SimRoot root;
  EXPECT_EQ(platform::system_path("/private/var/run/x.sock"),
            root.path() + "/private/var/run/x.sock");
  EXPECT_EQ(platform::sim_path("state.json"), root.path() + "/sim/state.json");
  EXPECT_EQ(platform::home_directory().rfind(root.path() + "/Users/", 0), 0u);
}

TEST(SimState, IsReadAfreshAtEveryQuery) {
  sim::testing::SimRoot root;
  EXPECT_TRUE(platform::sim::state_bool("inputMonitoring", true));
  root.set_state("inputMonitoring", "false");
  EXPECT_FALSE(platform::sim::state_bool("inputMonitoring", true));
  root.write_file("/sim/state.json", "not json");
  EXPECT_TRUE(platform::sim::state_bool("inputMonitoring", true));
}

TEST(SimLog, KeepsWholeLinesInOrderFromManyThreads) {
  sim::testing::SimRoot root;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i)
        platform::sim::append_log({{"api", "test"}, {"t", t}, {"i", i}});
    });
  for (auto& th : threads)
    th.join();
  std::string text = root.read_file("/sim/log.jsonl");
  std::vector<int> next(4, 0);
  size_t lines = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    auto record = nlohmann::json::parse(text.substr(pos, end - pos));
    int t = record["t"];
    EXPECT_EQ(record["i"], next[t]++);
    ++lines;
    pos = end + 1;
  }
  EXPECT_EQ(lines, 400u);
}

// A log line's members keep the order the call gave them, as the fixed forms write them.
TEST(SimLog, KeepsTheMembersInTheOrderGiven) {
  sim::testing::SimRoot root;
  platform::sim::append_log({{"api", "announce"}, {"text", "Ready"}, {"priority", 90}});
  EXPECT_EQ(root.read_file("/sim/log.jsonl"),
            "{\"api\":\"announce\",\"text\":\"Ready\",\"priority\":90}\n");
}

} // namespace
