// A small JSON reader and a validator for the part of JSON Schema that docs/layout.schema.json
// uses (type, const, enum, required, properties, additionalProperties, items, minimum), so
// that the tests check the layouts against the schema without a further dependency.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qmtest::json {

struct Value {
  enum Kind { Null, Bool, Integer, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  long long integer = 0;
  std::string text;
  std::vector<Value> items;       // an array's elements, or an object's member values
  std::vector<std::string> keys;  // an object's member names, one for each of items

  const Value* get(const std::string& key) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return &items[i];
    return nullptr;
  }
  bool operator==(const Value& o) const {
    return kind == o.kind && boolean == o.boolean && integer == o.integer && text == o.text &&
           items == o.items && keys == o.keys;
  }
};

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}
  // Throws std::runtime_error with the position on malformed input.
  Value parse() {
    Value v = value();
    space();
    if (p_ != s_.size()) fail("text after the document");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at byte " + std::to_string(p_));
  }
  void space() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t'))
      ++p_;
  }
  bool take(char c) {
    space();
    if (p_ < s_.size() && s_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected '") + c + "'");
  }
  std::string string() {
    expect('"');
    std::string out;
    while (true) {
      if (p_ >= s_.size()) fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(s_[p_++]);
      if (c == '"') break;
      if (c < 0x20) fail("control character in string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (p_ >= s_.size()) fail("bad escape");
      char e = s_[p_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (p_ + 4 > s_.size()) fail("bad \\u escape");
          unsigned code = std::stoul(s_.substr(p_, 4), nullptr, 16);
          p_ += 4;
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        default: fail("bad escape");
      }
    }
    return out;
  }
  Value value() {
    space();
    if (p_ >= s_.size()) fail("unexpected end");
    Value v;
    char c = s_[p_];
    if (c == '{') {
      ++p_;
      v.kind = Value::Object;
      if (take('}')) return v;
      do {
        space();
        std::string key = string();
        expect(':');
        v.keys.push_back(key);
        v.items.push_back(value());
      } while (take(','));
      expect('}');
    } else if (c == '[') {
      ++p_;
      v.kind = Value::Array;
      if (take(']')) return v;
      do v.items.push_back(value());
      while (take(','));
      expect(']');
    } else if (c == '"') {
      v.kind = Value::String;
      v.text = string();
    } else if (s_.compare(p_, 4, "null") == 0) {
      p_ += 4;
    } else if (s_.compare(p_, 4, "true") == 0) {
      p_ += 4;
      v.kind = Value::Bool;
      v.boolean = true;
    } else if (s_.compare(p_, 5, "false") == 0) {
      p_ += 5;
      v.kind = Value::Bool;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t start = p_;
      if (s_[p_] == '-') ++p_;
      while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
      bool fraction = false;
      while (p_ < s_.size() && (s_[p_] == '.' || s_[p_] == 'e' || s_[p_] == 'E' || s_[p_] == '+' ||
                                s_[p_] == '-' || (s_[p_] >= '0' && s_[p_] <= '9'))) {
        fraction = true;
        ++p_;
      }
      v.kind = fraction ? Value::Number : Value::Integer;
      v.integer = std::stoll(s_.substr(start, p_ - start));
    } else {
      fail("unexpected character");
    }
    return v;
  }

  const std::string& s_;
  std::size_t p_ = 0;
};

inline bool hasType(const Value& v, const std::string& type) {
  if (type == "null") return v.kind == Value::Null;
  if (type == "boolean") return v.kind == Value::Bool;
  if (type == "integer") return v.kind == Value::Integer;
  if (type == "number") return v.kind == Value::Integer || v.kind == Value::Number;
  if (type == "string") return v.kind == Value::String;
  if (type == "array") return v.kind == Value::Array;
  if (type == "object") return v.kind == Value::Object;
  return false;
}

// Appends a message for every place where `v` breaks `schema`.
inline void validate(const Value& v, const Value& schema, const std::string& where,
                     std::vector<std::string>& errors) {
  if (const Value* t = schema.get("type")) {
    bool ok = false;
    if (t->kind == Value::String) ok = hasType(v, t->text);
    for (const Value& alt : t->items) ok = ok || hasType(v, alt.text);
    if (!ok) {
      errors.push_back(where + ": wrong type");
      return;
    }
  }
  if (const Value* c = schema.get("const"))
    if (!(*c == v)) errors.push_back(where + ": not the constant value");
  if (const Value* e = schema.get("enum")) {
    bool found = false;
    for (const Value& alt : e->items) found = found || alt == v;
    if (!found) errors.push_back(where + ": not one of the listed values");
  }
  if (const Value* m = schema.get("minimum"))
    if (v.kind == Value::Integer && v.integer < m->integer) errors.push_back(where + ": below minimum");
  if (v.kind == Value::Object) {
    if (const Value* req = schema.get("required"))
      for (const Value& key : req->items)
        if (!v.get(key.text)) errors.push_back(where + ": missing " + key.text);
    const Value* props = schema.get("properties");
    const Value* extra = schema.get("additionalProperties");
    for (std::size_t i = 0; i < v.keys.size(); ++i) {
      const std::string& key = v.keys[i];
      const Value& member = v.items[i];
      const Value* sub = props ? props->get(key) : nullptr;
      if (sub) validate(member, *sub, where + "." + key, errors);
      else if (extra && extra->kind == Value::Bool && !extra->boolean)
        errors.push_back(where + ": unexpected member " + key);
    }
  }
  if (v.kind == Value::Array)
    if (const Value* items = schema.get("items"))
      for (std::size_t i = 0; i < v.items.size(); ++i)
        validate(v.items[i], *items, where + "[" + std::to_string(i) + "]", errors);
}

}  // namespace qmtest::json
