// How the page reads an exchanger field to mark it: the dialog's rules (first nine
// characters, leading number, "%.10g" back), which the tooltip "按 X 计算" shows.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readingOf, writeField } from '../web/fieldtext.js';

test('a field reads as the dialog reads it, and is marked unless it is wholly a number', () => {
  const cases = [
    ['80', 80, true], [' 80 ', 80, true], ['', 0, true], ['   ', 0, true],
    ['9o', 9, false], ['45 kg', 45, false], ['abc', 0, false], ['１', 0, false],
    ['-123456789', -12345678, false],  // ten characters: the last is not read
    ['1e5x', 100000, false], ['1.5e', 1.5, false], ['1e+', 1, false], ['.5', 0.5, true], ['-.e1', 0, false],
    ['热1', 0, false], ['1热', 1, false],
  ];
  for (const [text, value, whole] of cases)
    assert.deepEqual(readingOf(text), { value, wholeNumber: whole }, JSON.stringify(text));
});

test('a number is written back with ten significant digits, ties to even', () => {
  // Expected texts from C's printf("%.10g").
  const cases = [
    [3333.333333333333, '3333.333333'], [12345678905, '1.23456789e+10'], [12345678915, '1.234567892e+10'],
    [0.00001234, '1.234e-05'], [1e21, '1e+21'], [1e-300, '1e-300'], [9999999999.5, '1e+10'],
    [123456789.05, '123456789'], [99999.999995, '100000'], [0.0001, '0.0001'], [-0.5, '-0.5'], [45, '45'],
    [Infinity, 'inf'], [-Infinity, '-inf'], [NaN, 'nan'],
  ];
  for (const [value, text] of cases) assert.equal(writeField(value), text, String(value));
});
