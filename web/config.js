// The settings of this machine, for whoever serves the page. They follow the
// same rules as the program's environment on a desktop; a value the machine
// refuses stops it at start-up with one line on the page that does not
// repeat the value. Anyone who opens the page can read this file: the
// operator code set here is no secret from a visitor.
var quaffomatSettings = {
  // The code that opens operator mode when typed on the keypad: four digits,
  // the first not 0, neither beginning with a drink code nor leading up to
  // the hidden code. Without it the machine's default holds.
  // QUAFFOMAT_OPERATOR_CODE: "6082",
};
