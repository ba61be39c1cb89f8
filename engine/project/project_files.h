// Files named inside a project (impulse responses, wavetables, samples) are
// outside input: a received project must not make the plug-in read any file on
// the machine or hang on a device. Every reader of such a name resolves it here
// first, then reads the returned path (audio files with dsp::loadAudioFile).
#pragma once

#include <string>

namespace orvane {

// Resolves `name`, a file name from a project's node data, against the project
// folder `folder` and returns the path to read: the folder joined with the
// normalised name ("assets/./ir.wav" in "/p" gives "/p/assets/ir.wav"); an
// empty folder stands for the current folder and returns the normalised name.
//
// Accepted: relative names that stay inside the folder once normalised and
// once symbolic links are followed. A name that does not exist yet is
// accepted; reading it then fails with the reader's own "cannot open" message.
//
// Refused with a ProjectError whose text is `where` + ": " + one of
//   "the file name is empty"
//   "the file name holds a NUL character"
//   "\"" + name + "\" is an absolute path; name a file inside the project folder"
//   "\"" + name + "\" leads outside the project folder"     (".." or a link)
//   "\"" + name + "\" does not name a file"                  ("." or "a/..")
//   "\"" + name + "\" is not a regular file"                 (folder, device, pipe)
//   "\"" + name + "\" is larger than 1 GiB"                  (kMaxFileBytes)
//   "\"" + name + "\" cannot be checked: " + system message
//
// `where` locates the name for the user, as its caller reports other faults of
// the same data: the reverb passes "ir" (the compiler then puts the node's
// data path in front), a synth zone its label "osc 2, sample 1", a user
// wavetable "wavetable 1". Callers that wrap every error of a file with that
// label let this ProjectError pass unchanged instead of wrapping it again.
std::string projectFilePath(const std::string& folder, const std::string& name,
                            const std::string& where);

}  // namespace orvane
