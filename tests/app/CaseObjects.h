#pragma once

#include "app/AppObjects.h"

// The application's shared objects for the test case that runs now, made at
// the first call in the case as a new process makes them (on the process's
// settings file, which every case starts empty), and gone, windows and all,
// once the case has ended. Tests get the AI client, the conversation, the
// store of saved conversations, the chat window's and the capture's managers
// through it alone, so that no case sees what another left in them.
AppObjects &caseObjects();
