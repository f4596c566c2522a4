// The channel a second start of the program uses to hand a file to the
// running instance: a stream socket "<service>.socket" in the user's private
// runtime folder, readable and writable by the user alone.
//
// One connection carries one message and nothing comes back:
//
//   topic bytes, NUL, path bytes, NUL
//
// Neither part may hold a NUL, nothing may follow the second NUL, and the
// whole message is at most kMaxOpenMessageBytes long. The path travels as
// the bytes of the file name, absolute (see AbsoluteArgument), without added
// quotes or line end. The sender closes the connection after the
// message; the receiver takes a message only once the sender has closed it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxOpenMessageBytes = 64 * 1024;

// The socket's path for `service`; empty when there is no private folder.
std::string OpenChannelPath(std::string_view service);

// The message for `topic` and `macro`; nullopt when either holds a NUL or
// the message would be too long.
std::optional<std::string> EncodeOpenMessage(std::string_view topic, std::string_view macro);

// The path carried by `message` when it is a well-formed message for
// `topic`; nullopt for anything else.
std::optional<std::string> DecodeOpenMessage(std::string_view message, std::string_view topic);

// Hands `macro` to the instance serving `service` and returns without
// waiting for it to be handled. True when the whole message was handed
// over. When nobody serves the service (no socket, a stale one, a refused
// or overdue connection) it returns false and says nothing; a connection
// that breaks off during the send writes the system's error number as one
// line to the standard output. Connecting and sending each give up after
// a small fraction of a second, so a hung instance cannot hold the caller.
bool SendDdeOpen(std::string_view service, std::string_view topic, std::string_view macro);

// A file named on the command line as an absolute path: a relative one is
// taken from the folder the program was started in, since the instance that
// opens it may run in another. Empty stays empty; when the current folder
// cannot be told, the argument is returned as it is.
std::string AbsoluteArgument(const std::string& argument);
