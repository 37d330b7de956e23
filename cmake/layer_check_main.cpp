// The empty program a layer's library is linked whole into, so that a call out of
// the layer into a library it does not link is an undefined symbol (cmake/layer_check.cmake).
int main() { return 0; }
