// Plays the host: loads both libraries with dlopen in one process, finds
// the entries by their plain names, and checks that nothing else is
// exported and that each library keeps its own state.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <string>

#include "common/units.hpp"

namespace {

using CountOrders = void (*)(double, double, double, double, double, double, double, double, double,
                             double, int*, int*);
using AbortDll = void (*)();

struct Lib {
  explicit Lib(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_GLOBAL)) {}
  ~Lib() {
    if (handle) dlclose(handle);
  }
  template <class F>
  F sym(const char* name) const {
    return reinterpret_cast<F>(dlsym(handle, name));
  }
  void* handle;
};

std::set<std::string> exported(const char* path) {
  std::set<std::string> names;
  std::string cmd = std::string("nm -D --defined-only ") + path;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    char addr[64], type[8], name[900];
    if (std::sscanf(line, "%63s %7s %899s", addr, type, name) == 3) names.insert(name);
  }
  pclose(p);
  return names;
}

}  // namespace

TEST(Exports, OnlyTheEntriesAreExported) {
  const std::set<std::string> shared = {"count_orders", "abort_dll", "get_hexaddr"};
  std::set<std::string> ostrelin = shared;
  ostrelin.insert("ostrel");
  std::set<std::string> quelmara = shared;
  quelmara.insert("quelma");
  for (const auto& [path, entries] : {std::pair{OSTRELIN_SO, ostrelin}, std::pair{QUELMARA_SO, quelmara}}) {
    auto names = exported(path);
    ASSERT_FALSE(names.empty()) << path;
    for (const auto& n : names) EXPECT_TRUE(entries.count(n)) << path << " exports " << n;
    for (const auto& e : entries) EXPECT_TRUE(names.count(e)) << path << " lacks " << e;
  }
}

TEST(Exports, CountOrdersThroughBothLibraries) {
  Lib ost(OSTRELIN_SO), que(QUELMARA_SO);
  ASSERT_NE(ost.handle, nullptr) << dlerror();
  ASSERT_NE(que.handle, nullptr) << dlerror();
  for (const Lib* lib : {&ost, &que}) {
    auto count = lib->sym<CountOrders>("count_orders");
    ASSERT_NE(count, nullptr);
    int top = 0, bottom = 0;
    count(1000, 500, 0, 0, 1, 1, 2.25, 0, 1, 0, &top, &bottom);
    EXPECT_EQ(top, 5);
    EXPECT_EQ(bottom, 7);
    bottom = 123;
    count(0, 500, 0, 0, 1, 1, 2.25, 0, 1, 0, &top, &bottom);
    EXPECT_EQ(top, -1);
    EXPECT_EQ(bottom, 123);  // left untouched
    count(1000, 500, 0, 0, 1, 1, 2.25, 0.5, 1, 0, &top, &bottom);
    EXPECT_EQ(bottom, 0);
  }
  // Internal names stay inside each library.
  EXPECT_EQ(dlsym(ost.handle, "_ZN7grating5unitsEv"), nullptr);
  EXPECT_EQ(dlsym(que.handle, "_ZN7grating9CLOSEUNITSEv"), nullptr);
}

TEST(Exports, EachLibraryClosesOnlyItsOwnUnits) {
  // This process has its own copy of the unit layer (the test links the
  // shared code); the libraries' abort_dll must not reach it, nor each other.
  Lib ost(OSTRELIN_SO), que(QUELMARA_SO);
  ASSERT_NE(ost.handle, nullptr);
  ASSERT_NE(que.handle, nullptr);
  ASSERT_EQ(grating::units().open(15, "", grating::OpenStatus::Scratch), 0);
  ost.sym<AbortDll>("abort_dll")();
  que.sym<AbortDll>("abort_dll")();
  EXPECT_TRUE(grating::units().is_open(15));
  grating::units().close(15);
}
