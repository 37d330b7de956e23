// Shows a caller's bytes on xterm.js (headless) as a terminal of the given size:
// reads the bytes from standard input, each byte one character (the door's CP437
// bytes pass as they are), and prints every row with trailing blanks removed (each
// character one byte again), then the cursor as "cursor COLUMN ROW", from 1.
//   node screen.js COLUMNS ROWS < bytes
'use strict';
const { Terminal } = require('@xterm/headless');

const columns = parseInt(process.argv[2] || '80', 10);
const rows = parseInt(process.argv[3] || '24', 10);
const term = new Terminal({ cols: columns, rows: rows, allowProposedApi: true, convertEol: false });

const chunks = [];
process.stdin.on('data', (chunk) => chunks.push(chunk));
process.stdin.on('end', () => {
  term.write(Buffer.concat(chunks).toString('latin1'), () => {
    const buffer = term.buffer.active;
    const lines = [];
    for (let row = 0; row < rows; ++row) {
      const line = buffer.getLine(buffer.viewportY + row);
      lines.push(line ? line.translateToString(true) : '');
    }
    lines.push('cursor ' + (buffer.cursorX + 1) + ' ' + (buffer.cursorY + 1));
    process.stdout.write(lines.join('\n') + '\n', 'latin1');
  });
});
