// Reads a JSON array of statement texts (file named by the first argument) and writes a
// JSON array with, for each, null when the T-SQL parser accepts it or the parser's message.
'use strict';
const fs = require('fs');
const { Parser } = require('node-sql-parser');

const parser = new Parser();
const texts = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const results = texts.map((text) => {
  try {
    parser.astify(text, { database: 'transactsql' });
    return null;
  } catch (e) {
    return String(e.message || e).split('\n')[0];
  }
});
process.stdout.write(JSON.stringify(results));
