// The local store's sign-in sheet: a card over the current scene with the account to sign in
// with and two buttons, "Sign in" and "Cancel". Scene content, handed to the local store by the
// program (app/) as its SignInSheet; the store decides what a choice does.
#pragma once

#include <functional>
#include <string>

namespace cw {

class Engine;
class GameObject;

// Builds the sheet on a canvas of its own above every other and returns that canvas; each
// button calls `choose` (true for "Sign in", false for "Cancel").
GameObject& MakeStoreSheet(Engine& engine, const std::string& account,
                           std::function<void(bool signIn)> choose);

}  // namespace cw
