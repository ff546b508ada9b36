#include "ledrow/data/TooLongToSign.h"
#include "ledrow/data/PasswordObfuscation.h"

#include <algorithm>
#include <vector>

namespace addrbook {

namespace {

enum Part { Password, Monitor, Settings, Parts };

// The parts named in a sentence, named in the order they are read.
class Naming {
public:
  Naming(std::string monitor, size_t settings)
      : monitor_(std::move(monitor)), settings_(settings), last_(Parts), count_(0) {}

  // The settings part named right after Monitor is "the settings after it".
  std::string names(const std::vector<Part>& parts) {
    std::string text;
    for (Part part : parts) {
      if (!text.empty())
        text += " and ";
      text += name(part);
      last_ = part;
      count_ += part == Settings ? settings_ : 1;
    }
    return text;
  }
  bool plural(const std::vector<Part>& parts) const {
    return parts.size() > 1 || (parts.front() == Settings && settings_ > 1);
  }
  // The settings named so far.
  size_t count() const { return count_; }

private:
  std::string name(Part part) const {
    if (part == Password)
      return "the password";
    if (part == Monitor)
      return monitor_;
    return std::string(settings_ == 1 ? "the setting" : "the settings") + " after " +
           (last_ == Monitor ? "it" : monitor_);
  }

  std::string monitor_;
  size_t settings_;
  Part last_;
  size_t count_;
};

} // namespace

SigningRefusal tooLongToSign(size_t textLength, size_t passwordBytes, const std::string& tail,
                             const std::function<bool(size_t)>& fits) {
  // "\n<section>,Monitor=<value>", then "\n<section>,<name>=<value>" for
  // each setting after it.
  size_t nameStart = tail.find(',') + 1;
  size_t valueStart = tail.find('=') + 1;
  size_t monitorEnd = std::min(tail.find('\n', 1), tail.size());
  size_t length[Parts] = {2 * passwordBytes, monitorEnd - valueStart, tail.size() - monitorEnd};
  size_t least[Parts] = {2 * std::min(passwordBytes, (size_t)ObfuscationBlock), 0, 0};
  size_t allLeast = textLength - length[Password] - length[Monitor] - length[Settings] +
                    least[Password] + least[Monitor] + least[Settings];
  // The parts too long alone, and the text once they are at their least.
  std::vector<Part> alone, others;
  size_t shortened = allLeast;
  for (Part part : {Password, Monitor, Settings}) {
    if (!fits(allLeast - least[part] + length[part])) {
      alone.push_back(part);
    } else if (length[part] > least[part]) {
      others.push_back(part);
      shortened += length[part] - least[part];
    }
  }
  // Still too long: the others are too long together, at least two of them
  // (one alone would be too long alone), the first the password or
  // Monitor, and that one the subject.
  std::vector<Part> together;
  if (!fits(shortened))
    together = others;
  Naming naming(tail.substr(nameStart, valueStart - 1 - nameStart),
                std::count(tail.begin() + monitorEnd, tail.end(), '\n'));

  std::string text;
  if (!alone.empty()) {
    std::vector<Part> first(alone.begin(), alone.begin() + 1);
    std::vector<Part> rest(alone.begin() + 1, alone.end());
    text = naming.names(first) +
           (naming.plural(first) ? " are too long to sign" : " is too long to sign");
    if (!rest.empty())
      text += std::string(", and so ") + (naming.plural(rest) ? "are " : "is ") +
              naming.names(rest);
  }
  if (!together.empty()) {
    std::vector<Part> first(together.begin(), together.begin() + 1);
    std::vector<Part> rest(together.begin() + 1, together.end());
    std::string subject = naming.names(first);
    subject += ", with " + naming.names(rest);
    text = alone.empty() ? subject + ", is too long to sign" : text + ", and so is " + subject;
  }
  return {text, naming.count()};
}

} // namespace addrbook
