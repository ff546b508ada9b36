#include "ledrow/data/TooLongToSign.h"
#include "ledrow/data/PasswordObfuscation.h"

#include <algorithm>
#include <vector>

namespace addrbook {

namespace {

enum Part { Password, Monitor, Settings, Parts };

// The parts named in a sentence, in their order.
class Naming {
public:
  Naming(std::string monitor, size_t settings)
      : monitor_(std::move(monitor)), settings_(settings) {}

  // A settings part named after Monitor is "the settings after it".
  std::string names(const std::vector<Part>& parts, bool monitorNamed) const {
    std::string text;
    for (Part part : parts) {
      if (!text.empty())
        text += " and ";
      text += name(part, monitorNamed);
      monitorNamed = monitorNamed || part == Monitor;
    }
    return text;
  }
  bool plural(const std::vector<Part>& parts) const {
    return parts.size() > 1 || (parts.front() == Settings && settings_ > 1);
  }

private:
  std::string name(Part part, bool monitorNamed) const {
    if (part == Password)
      return "the password";
    if (part == Monitor)
      return monitor_;
    return std::string(settings_ == 1 ? "the setting" : "the settings") + " after " +
           (monitorNamed ? "it" : monitor_);
  }

  std::string monitor_;
  size_t settings_;
};

} // namespace

std::string tooLongToSign(size_t textLength, size_t passwordBytes, const std::string& tail,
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
  std::vector<Part> alone, beyond;
  for (Part part : {Password, Monitor, Settings}) {
    if (!fits(allLeast - least[part] + length[part]))
      alone.push_back(part);
    if (length[part] > least[part])
      beyond.push_back(part);
  }
  Naming naming(tail.substr(nameStart, valueStart - 1 - nameStart),
                std::count(tail.begin() + monitorEnd, tail.end(), '\n'));

  // When no part is too long alone, at least two are beyond their least
  // (one alone would be too long alone), and the first of them, the
  // password or Monitor, is the one subject.
  const std::vector<Part>& named = alone.empty() ? beyond : alone;
  std::vector<Part> first(named.begin(), named.begin() + 1);
  std::vector<Part> rest(named.begin() + 1, named.end());
  std::string text = naming.names(first, false);
  if (alone.empty())
    return text + ", with " + naming.names(rest, first.front() == Monitor) +
           ", is too long to sign";
  text += naming.plural(first) ? " are too long to sign" : " is too long to sign";
  if (!rest.empty())
    text += std::string(", and so ") + (naming.plural(rest) ? "are " : "is ") +
            naming.names(rest, first.front() == Monitor);
  return text;
}

} // namespace addrbook
