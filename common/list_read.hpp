// List-directed reading of one record: values separated by blanks or commas,
// real numbers with E, D or Q exponents ("1d-8", "2.5D+3", "1.5+3"), complex
// values "(re,im)", repeat counts "3*1.0", null values ",,", and "/" ending
// the record. End of record and a bad token are told apart by status; no
// exception leaves the reader.
#pragma once
#include <complex>
#include <string>
#include <string_view>

namespace grating {

enum class ReadStatus {
  Ok = 0,
  End = -1,  // no further value in the record (end of record or "/")
  Bad = 1,   // a token that is not a value of the requested type
};

class ListReader {
 public:
  explicit ListReader(std::string_view record) : rec_(record) {}

  // A null value (",," or "r*") leaves the target unchanged and returns Ok.
  ReadStatus read(double& x);
  ReadStatus read(int& n);
  ReadStatus read(std::complex<double>& z);
  // A character value: a quoted string or a token up to the next separator.
  ReadStatus read(std::string& word);

  // Column (0-based) just past the last value consumed.
  std::size_t position() const { return pos_; }

 private:
  // Fetches the next token: Ok with `tok` (empty for a null value), or End.
  ReadStatus next_token(std::string_view& tok, bool& quoted);
  std::string_view rec_;
  std::size_t pos_ = 0;
  int repeat_left_ = 0;          // pending repeats of repeat_tok_
  std::string_view repeat_tok_;
  bool ended_ = false;
};

// Reads n values into x[0..n-1]: Ok, End when the record holds fewer, Bad on
// a token that is not a number. Values read before a failure are stored.
ReadStatus read_values(std::string_view record, double* x, int n);
ReadStatus read_values(std::string_view record, int* x, int n);

// Parses one whole token as a list-directed real or integer.
bool parse_real(std::string_view tok, double& x);
bool parse_int(std::string_view tok, int& n);

}  // namespace grating
