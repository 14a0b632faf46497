// The source of the precompiled GoogleTest header target; the header is all it holds.
