#pragma once

#include <cstdint>

namespace json {

// The six kinds of JSON value, as a reader sees the next value before taking it.
enum class Kind : uint8_t { null, boolean, number, string, array, object };

// A JSON number in the form its literal fixes: an integer without minus sign that fits 64
// bits is unsigned, a negative one that fits is signed, anything else (fraction, exponent,
// minus zero, integers beyond both ranges) is a double.
struct Number {
  enum class Form : uint8_t { u64, i64, f64 };

  Form form = Form::u64;
  union {
    uint64_t u = 0;
    int64_t i;
    double f;
  };

  static Number from_u64(uint64_t value) {
    Number n;
    n.u = value;
    return n;
  }
  static Number from_i64(int64_t value) {
    Number n;
    n.form = Form::i64;
    n.i = value;
    return n;
  }
  static Number from_f64(double value) {
    Number n;
    n.form = Form::f64;
    n.f = value;
    return n;
  }

  double to_double() const {
    switch (form) {
      case Form::u64: return static_cast<double>(u);
      case Form::i64: return static_cast<double>(i);
      case Form::f64: break;
    }
    return f;
  }

  friend bool operator==(const Number& a, const Number& b) {
    if (a.form != b.form) return false;
    switch (a.form) {
      case Form::u64: return a.u == b.u;
      case Form::i64: return a.i == b.i;
      case Form::f64: break;
    }
    return a.f == b.f;
  }
};

}  // namespace json
