// Filled by the numerical library.
