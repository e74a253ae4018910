// with_painter.h: a test suite that draws in the real fonts, opened once for the suite.
#pragma once

#include <gtest/gtest.h>

#include "view/painter.h"

class WithPainter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Result<Painter> p = Painter::open();
    ASSERT_TRUE(p.ok()) << p.error();
    painter = new Painter(std::move(p.value()));
  }
  static void TearDownTestSuite() {
    delete painter;
    painter = nullptr;
  }
  static inline Painter* painter = nullptr;
};
