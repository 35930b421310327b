// A console for tests: collects the output, hands out scripted keys.
#pragma once

#include <deque>
#include <string>

#include "platform/console.h"

namespace testsupport {

class FakeConsole : public platform::Console {
 public:
  explicit FakeConsole(std::deque<int> keys = {}) : keys_(std::move(keys)) {}
  bool Write(const std::string& text) override {
    output += text;
    return true;
  }
  // A prompt is part of the output; it is also collected on its own, so that
  // a test can tell that the text before a key read was offered as one.
  bool WritePrompt(const std::string& text) override {
    prompts += text;
    return Write(text);
  }

  void Flush() override {}
  int ReadKey() override {
    ++keysRead;
    if (keys_.empty()) return platform::kEndOfInput;
    int k = keys_.front();
    keys_.pop_front();
    return k;
  }
  bool IsTerminal() const override { return false; }

  std::string output;
  std::string prompts;
  int keysRead = 0;

 private:
  std::deque<int> keys_;
};

}  // namespace testsupport
