/*
 * Builds errors as chains of shared immutable nodes, so a copy keeps its identity; Message joins
 * the texts from the outermost inwards.
 */
#include "shell/http/error.h"

namespace corvane {

Error Error::New(std::string text) {
  return Error(std::make_shared<const Node>(Node{std::move(text), nullptr}));
}

Error Error::Wrap(std::string context) const {
  return Error(std::make_shared<const Node>(Node{std::move(context), std::make_shared<const Error>(*this)}));
}

std::string Error::Message() const {
  std::string out = node_->text;
  for (const Error* c = Cause(); c; c = c->Cause()) {
    if (!c->node_->text.empty()) out += (out.empty() ? "" : ": ") + c->node_->text;
  }
  return out;
}

const Error* Error::Cause() const { return node_->cause.get(); }

bool Is(const Error& err, const Error& target) {
  for (const Error* e = &err; e; e = e->Cause()) {
    // Compares node pointers, not text: two errors made by New with the same words do not match.
    if (e->node_ == target.node_) return true;
  }
  return false;
}

}  // namespace corvane
