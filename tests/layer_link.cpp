// A program of nothing, linked with the whole library of one layer and only
// the libraries that layer may use (cmake/layers.cmake): it links only when
// every call the layer makes goes down the layers.
int main() { return 0; }
