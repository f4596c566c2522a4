// Sets a flag for the life of a scope and restores its earlier value, also
// when the scope ends by an exception. The controls use it for their
// painting flag, which keeps change notifications raised while painting
// from asking for yet another paint.
#pragma once

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = saved_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};
