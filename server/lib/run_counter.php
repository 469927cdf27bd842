<?php
// Counting runs per product in SQLite, and keeping each product's count file for the web up to date.
//
// Every count happens inside one write transaction, so concurrent reports never lose a count, and the count file is
// written (through a temporary file and a rename) while that transaction is held, so it never goes backwards.
declare(strict_types=1);

const LONGEST_FIELD = 1024;        // bytes; the game sends the product, its version and the player's log-on name
const BUSY_WAIT_SECONDS = 30;      // how long a report waits for the others ahead of it

function crv_config(): array
{
    return require __DIR__ . '/../config.php';
}

function crv_open_database(array $config): PDO
{
    $path = $config['database'];
    $folder = dirname($path);
    if (!is_dir($folder) && !@mkdir($folder, 0770, true) && !is_dir($folder)) {
        throw new RuntimeException("the database folder $folder cannot be made");
    }
    $db = new PDO('sqlite:' . $path, null, null, [
        PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
        PDO::ATTR_TIMEOUT => BUSY_WAIT_SECONDS,
    ]);
    crv_use_write_ahead_log($db);
    $db->exec('CREATE TABLE IF NOT EXISTS runs (product TEXT PRIMARY KEY, count INTEGER NOT NULL)');
    return $db;
}

// Readers and the writer go on side by side in write-ahead-log mode. SQLite does not wait for the others when it
// is asked to switch into it (the first reports of a new database ask at the same moment): it answers "database is
// locked" at once, so a busy answer is tried again here until the busy wait is over.
function crv_use_write_ahead_log(PDO $db): void
{
    $deadline = microtime(true) + BUSY_WAIT_SECONDS;
    for (;;) {
        try {
            $db->exec('PRAGMA journal_mode = WAL');
            return;
        } catch (PDOException $e) {
            $busy = in_array($e->errorInfo[1] ?? 0, [5, 6], true);   // SQLITE_BUSY, SQLITE_LOCKED
            if (!$busy || microtime(true) >= $deadline) {
                throw $e;
            }
            usleep(random_int(1000, 20000));
        }
    }
}

// The product's count file, replaced whole: a reader sees the old count or the new one, never part of a line.
function crv_write_count_file(array $config, string $product, int $count): void
{
    $target = $config['count_files'] . '/' . $product . 'runs.txt';
    $temporary = $target . '.' . getmypid() . '.' . bin2hex(random_bytes(4));
    if (@file_put_contents($temporary, $count . "\n") === false || !@rename($temporary, $target)) {
        @unlink($temporary);
        error_log("crv: $target cannot be written");
    }
}

// One more run of the product; the count after it.
function crv_count_run(array $config, string $product): int
{
    $db = crv_open_database($config);
    $db->exec('BEGIN IMMEDIATE');
    try {
        $step = $db->prepare('INSERT INTO runs (product, count) VALUES (?, 1) '
            . 'ON CONFLICT (product) DO UPDATE SET count = count + 1 RETURNING count');
        $step->execute([$product]);
        $count = (int) $step->fetchColumn();
        $step->closeCursor();
        crv_write_count_file($config, $product, $count);
        $db->exec('COMMIT');
    } catch (Throwable $e) {
        $db->exec('ROLLBACK');
        throw $e;
    }
    return $count;
}

// The count so far, without counting (0 for a product never reported).
function crv_run_count(array $config, string $product): int
{
    $db = crv_open_database($config);
    $step = $db->prepare('SELECT count FROM runs WHERE product = ?');
    $step->execute([$product]);
    $count = $step->fetchColumn();
    return $count === false ? 0 : (int) $count;
}

// Why a report's form cannot be counted, or null when it can.
function crv_form_problem(array $config, array $form): ?string
{
    foreach (['product', 'version', 'username'] as $field) {
        if (!array_key_exists($field, $form)) {
            if ($field === 'product') {
                return 'the product is missing';
            }
            continue;
        }
        $value = $form[$field];
        if (!is_string($value)) {
            return "the field $field is not text";
        }
        if (strlen($value) > LONGEST_FIELD) {
            return "the field $field is too long";
        }
        if (preg_match('/^[^\x00-\x1F\x7F]*\z/u', $value) !== 1) {
            return "the field $field is not plain text";
        }
    }
    if (!in_array($form['product'], $config['products'], true)) {
        return 'this server counts no such product';
    }
    return null;
}
